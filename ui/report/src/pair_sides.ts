// The two sides of a pair, A and B, as the pair view names them.

export type Side = 'a' | 'b';

export const SIDES = ['a', 'b'] as const;

export const SIDE_NAME = { a: 'A', b: 'B' } as const;

export const other = (side: Side): Side => (side === 'a' ? 'b' : 'a');

const FRAGMENT_COLOURS = 8;

/** The class of the colour of fragment `index`, the same on both sides; the colours repeat. */
export const fragmentColour = (index: number): string => `frag-${index % FRAGMENT_COLOURS}`;
