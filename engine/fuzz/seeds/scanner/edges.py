# Each line holds a construct the scanner decides with lookahead.
x = 0x_1f + 0b102 + 0o7_7 + 0xfj + 1__0 + 1_ + 1_000 + 1e + 1e+ + 1e+5 + 1.5e-3j + .5 + 1. + 1.e5 + 007
y = 1..2 + 1.__class__ + x.5 + a.b + ... + a**=b // c //= d >>= e <<= f != g -> h := i @= j
s = b'' + rb"\"" + f'{x!r}' + Rb'''a''b''' + u"\N{DASH}" + br'\
' + 'ab
cd'
t = """a "" b
\""" c"""
\
é = ñ + 变量 + 𝔘 + ℘ + ·
	 # tab, form feed, vertical tab  
 'unterminated
