// The fixture document that `tessil compare` makes of the class in
// ui/report/fixture/ (make_document.sh there), for the page's unit tests.
import fixture from '../fixture/document.json';
import type { CompareDocument, Pair } from './document';
import { readDocument } from './document_reader';

export const FIXTURE_TEXT = JSON.stringify(fixture);

/** A fresh copy of the fixture, read. */
export const fixtureDocument = (): CompareDocument => readDocument(FIXTURE_TEXT);

/** A fresh copy of the fixture's JSON value, to spoil. */
export const fixtureValue = (): Record<string, unknown> => JSON.parse(FIXTURE_TEXT) as Record<string, unknown>;

/** A listed pair like the fixture's first, with `changes`; no evidence unless given. */
export function listedPair(changes: Partial<Pair> & Pick<Pair, 'rank'>): Pair {
  const template = fixtureDocument().pairs[0]!;
  return { ...template, evidence: null, ...changes };
}
