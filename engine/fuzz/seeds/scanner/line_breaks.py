
xy
\
"\
"#c