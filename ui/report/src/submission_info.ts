// Who handed each submission in and when, as --info told `tessil compare`:
// the names the report shows beside the paths, which side of a pair came
// first, and the labels the pairs can be filtered by.

import type { CompareDocument, Pair, Submission } from './document';

export interface SubmissionInfo {
  /** The submission of this name, if the document lists it. */
  of(name: string): Submission | undefined;
  /** Every label given, sorted. */
  labels: string[];
  /** Whether any submission has a time, so that "first" can be told. */
  timed: boolean;
}

export function submissionInfo(doc: CompareDocument): SubmissionInfo {
  const byName = new Map(doc.submissions.map((submission) => [submission.name, submission]));
  const labels = [...new Set(doc.submissions.flatMap((submission) => submission.labels))].sort();
  return {
    of: (name) => byName.get(name),
    labels,
    timed: doc.submissions.some((submission) => submission.submitted !== null),
  };
}

/** The student's name, or nothing where --info says none. */
export function displayName(info: SubmissionInfo, name: string): string | null {
  return info.of(name)?.display_name ?? null;
}

/** "A first", "B first", "same time", or "" when unknown. */
export function firstText(pair: Pair): string {
  switch (pair.first) {
    case 'a':
      return 'A first';
    case 'b':
      return 'B first';
    case 'same':
      return 'same time';
    case null:
      return '';
  }
}

/** Whether a side of the pair carries `label` ("" matches every pair). */
export function pairHasLabel(info: SubmissionInfo, pair: Pair, label: string): boolean {
  if (label === '') return true;
  return [pair.a, pair.b].some((name) => info.of(name)?.labels.includes(label) ?? false);
}
