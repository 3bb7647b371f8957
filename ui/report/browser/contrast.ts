// WCAG contrast of every piece of text on the page, as the browser computed
// its colours: text on the first opaque background behind it. A background
// picture or gradient on the way cannot be measured, so it counts as a problem.

/** Runs in the page; returns "text: ratio" for each text below its AA minimum. */
export const CONTRAST_PROBLEMS = `
const parse = (colour) => { const m = colour.match(/[\\d.]+/g).map(Number); return { r: m[0], g: m[1], b: m[2], a: m.length > 3 ? m[3] : 1 }; };
const channel = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
const luminance = (c) => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
const background = (element) => {
  for (let e = element; e; e = e.parentElement) {
    const style = getComputedStyle(e);
    if (style.backgroundImage !== 'none') return null;
    const c = parse(style.backgroundColor);
    if (c.a >= 0.99) return c;
  }
  return { r: 255, g: 255, b: 255, a: 1 };
};
const problems = [];
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const element = node.parentElement;
  if (!node.textContent.trim() || !element || element.closest('svg, .visually-hidden, [hidden]') || !element.getClientRects().length) continue;
  const style = getComputedStyle(element);
  if (style.visibility === 'hidden' || style.display === 'none') continue;
  const fg = parse(style.color), bg = background(element);
  if (bg === null) { problems.push(node.textContent.trim().slice(0, 40) + ': on a background image'); continue; }
  const [hi, lo] = [luminance(fg), luminance(bg)].sort((x, y) => y - x);
  const ratio = (hi + 0.05) / (lo + 0.05);
  const size = parseFloat(style.fontSize), bold = Number(style.fontWeight) >= 700;
  const minimum = size >= 24 || (bold && size >= 18.66) ? 3 : 4.5;
  if (ratio < minimum) problems.push(node.textContent.trim().slice(0, 40) + ': ' + ratio.toFixed(2));
}
return [...new Set(problems)];
`;
