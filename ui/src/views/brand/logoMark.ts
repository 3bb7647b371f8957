// The application's pink mark, the same drawing as public/tessil_logo_pink.svg, held in the
// script so that the header shows it as an inline data image (no extra request).
export const LOGO_MARK_SVG = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">
  <title>Tessil</title>
  <rect x="2" y="2" width="60" height="60" rx="12" fill="#fe0a62"/>
  <path d="M14 18h22l-6 10H14z" fill="#fff"/>
  <path d="M50 46H28l6-10h16z" fill="#fff"/>
  <path d="M38 18h12v10H32z" fill="#fff" fill-opacity="0.55"/>
  <path d="M26 46H14V36h18z" fill="#fff" fill-opacity="0.55"/>
</svg>
`;

export const LOGO_MARK_DATA_URL = `data:image/svg+xml,${encodeURIComponent(LOGO_MARK_SVG)}`;
