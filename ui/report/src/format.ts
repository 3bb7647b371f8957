// How numbers, paths, command lines and options read in the report.

import type { Options } from './document';

export const formatScore = (score: number): string => score.toFixed(4);

export const formatSigned = (value: number, digits = 4): string =>
  (value >= 0 ? '+' : '\u2212') + Math.abs(value).toFixed(digits);

export const formatPercent = (share: number): string => `${(share * 100).toFixed(1)}%`;

export const formatCount = (count: number): string => count.toLocaleString('en-US');

/** "1 pair", "1,000 pairs": a count with its noun in the right number. */
export const countOf = (count: number, singular: string, plural = `${singular}s`): string =>
  `${formatCount(count)} ${count === 1 ? singular : plural}`;

export function formatBytes(bytes: number | null): string {
  if (bytes === null) return '\u2014';
  if (bytes < 1024) return `${bytes} B`;
  return `${(bytes / 1024).toFixed(1)} KiB`;
}

/** One argument as a POSIX shell would need it quoted. */
export function shellQuote(argument: string): string {
  if (argument !== '' && /^[A-Za-z0-9_@%+=:,./-]+$/.test(argument)) return argument;
  return `'${argument.replaceAll("'", `'\\''`)}'`;
}

export const formatCommandLine = (args: string[]): string => args.map(shellQuote).join(' ');

/** "lines 3–9", or "line 3" for one line. */
export const formatLines = (start: number, end: number): string =>
  start === end ? `line ${start}` : `lines ${start}\u2013${end}`;

/** Which pairs the command listed, from the options it used. */
export function listingRule(options: Options): string {
  const parts = [
    options.min_similarity === null
      ? 'the most similar pairs'
      : `every pair of similarity at least ${formatScore(options.min_similarity)}`,
    `at least the ${formatCount(options.at_least)} highest`,
    `at most ${formatCount(options.top)}`,
  ];
  return parts.join('; ');
}
