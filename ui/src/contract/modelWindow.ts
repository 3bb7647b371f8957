// What the model sees of a source: at most 1024 tokens; a longer source keeps its first and
// last 512 and the model never sees the middle. The window says so in plain words.
import { formatGrouped } from './decimal';
import type { TokenCounts } from './types';

export const WINDOW_TOKENS = 1024;
const KEPT_AT_EACH_END = WINDOW_TOKENS / 2;

/**
 * False when a source of `bytes` UTF-8 bytes cannot hold more tokens than the window: every
 * token is at least one byte. Only a longer source needs its tokens counted.
 */
export function mayExceedWindow(bytes: number): boolean {
  return bytes > WINDOW_TOKENS;
}

/** One sentence for each source longer than the window, A first; none when both fit. */
export function truncationNotes(counts: TokenCounts | null): string[] {
  if (counts === null) return [];
  const sides = [
    ['A', counts.source_a_tokens],
    ['B', counts.source_b_tokens],
  ] as const;
  return sides
    .filter(([, tokens]) => tokens > WINDOW_TOKENS)
    .map(
      ([side, tokens]) =>
        `Source ${side} has ${formatGrouped(tokens)} tokens; only its first and last ${KEPT_AT_EACH_END} were compared.`,
    );
}
