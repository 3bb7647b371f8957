// The first page: what was compared with what, by which model, and how the
// scores fell: summary, score distribution and provenance.

import type { CompareDocument } from './document';
import { h, type Child } from './dom';
import { formatBytes, formatCommandLine, formatCount, formatScore } from './format';
import { histogramView } from './histogram';

function fact(term: string, ...value: Child[]): Child[] {
  return [h('dt', {}, term), h('dd', {}, ...value)];
}

function valueText(value: unknown): string {
  if (value === null || value === undefined) return '\u2014';
  if (typeof value === 'string') return value;
  return JSON.stringify(value);
}

function summaryCards(doc: CompareDocument): HTMLElement {
  const summary = doc.summary;
  const card = (label: string, value: string) =>
    h('li', {}, h('span', { class: 'card-value' }, value), h('span', { class: 'card-label' }, label));
  return h(
    'ul',
    { class: 'cards', 'aria-label': 'Summary' },
    card('files found', formatCount(summary.files)),
    card('files compared', formatCount(summary.usable)),
    card('files skipped', formatCount(summary.skipped)),
    card('submissions', formatCount(summary.submissions)),
    card('pairs scored', formatCount(summary.pairs_scored)),
    card('pairs at or above the threshold', formatCount(summary.pairs_at_or_above_threshold)),
    card('pairs listed', formatCount(summary.pairs_listed)),
    card('groups', formatCount(doc.groups.length)),
  );
}

function skippedFiles(doc: CompareDocument): HTMLElement {
  const skipped = doc.files.filter((file) => file.skip !== null);
  if (skipped.length === 0) return h('p', {}, 'No file was skipped: every file found was compared.');
  return h(
    'table',
    { class: 'plain' },
    h('caption', {}, `Skipped files (${formatCount(skipped.length)}): not compared, for the reason given`),
    h(
      'thead',
      {},
      h(
        'tr',
        {},
        h('th', { scope: 'col' }, 'File'),
        h('th', { scope: 'col' }, 'Reason'),
        h('th', { scope: 'col' }, 'Size'),
      ),
    ),
    h(
      'tbody',
      {},
      ...skipped.map((file) =>
        h(
          'tr',
          {},
          h('td', { class: 'path' }, file.path),
          h('td', {}, `${file.skip?.message ?? ''} (${file.skip?.code ?? ''})`),
          h('td', { class: 'number' }, formatBytes(file.bytes)),
        ),
      ),
    ),
  );
}

function emptySubmissions(doc: CompareDocument): Child {
  const folders = doc.summary.empty_submissions ?? [];
  if (folders.length === 0) return null;
  return h(
    'section',
    { 'aria-labelledby': 'empty-submissions' },
    h(
      'p',
      { id: 'empty-submissions', class: 'list-title' },
      `Submissions with no usable file (${formatCount(folders.length)}): not compared`,
    ),
    h('ul', { class: 'paths' }, ...folders.map((folder) => h('li', { class: 'path' }, folder))),
  );
}

function baseFiles(doc: CompareDocument): Child {
  if (doc.base_files.length === 0) return null;
  return h(
    'table',
    { class: 'plain' },
    h('caption', {}, 'Starter code (base files): fragments also found here are not counted as matching'),
    h(
      'thead',
      {},
      h(
        'tr',
        {},
        h('th', { scope: 'col' }, 'File'),
        h('th', { scope: 'col' }, 'Size'),
        h('th', { scope: 'col' }, 'SHA-256'),
      ),
    ),
    h(
      'tbody',
      {},
      ...doc.base_files.map((file) =>
        h(
          'tr',
          {},
          h('td', { class: 'path' }, file.path),
          h('td', { class: 'number' }, formatBytes(file.bytes)),
          h('td', { class: 'digest' }, file.sha256 ?? '\u2014'),
        ),
      ),
    ),
  );
}

/** Which pairs the command listed, from the options it used. */
export function listingRule(options: Record<string, unknown>): string {
  const count = (key: string) => {
    const value = options[key];
    return typeof value === 'number' ? value : null;
  };
  const minScore = count('min_score');
  const atLeast = count('at_least');
  const top = count('top');
  const parts = [minScore === null ? 'the highest scores' : `every pair scoring at least ${formatScore(minScore)}`];
  if (atLeast !== null) parts.push(`at least the ${formatCount(atLeast)} highest`);
  if (top !== null) parts.push(`at most ${formatCount(top)}`);
  return parts.join('; ');
}

function provenance(doc: CompareDocument): HTMLElement {
  const deployment = doc.deployment;
  const fingerprint = doc.options['fingerprint'] as { k?: number; window?: number } | undefined;
  return h(
    'dl',
    { class: 'facts' },
    ...fact('Generated', doc.generated_at),
    ...fact('Command line', h('code', {}, formatCommandLine(doc.command_line))),
    ...fact(
      'Model',
      `${valueText(deployment['experiment_id'])} (${valueText(deployment['model_family'])}, ` +
        `${valueText(deployment['representation'])}, ${valueText(deployment['parameter_count'])} parameters)`,
    ),
    ...fact('Model digest (SHA-256)', h('code', { class: 'digest' }, valueText(deployment['artifact_sha256']))),
    ...fact('Vocabulary digest (SHA-256)', h('code', { class: 'digest' }, valueText(deployment['vocabulary_digest']))),
    ...fact('Threshold', `${formatScore(doc.summary.threshold)}: a pair at or above it is classed Similar`),
    ...fact(
      'Submissions',
      doc.options['by_folder'] === true ? 'one per folder (best-scoring pair of files)' : 'one per file',
    ),
    ...fact('Files included', valueText(doc.options['include'])),
    ...fact('Pairs listed', listingRule(doc.options)),
    ...fact(
      'Matching fragments',
      fingerprint
        ? `fingerprints of ${valueText(fingerprint.k)} consecutive tokens, one kept in each window of ${valueText(fingerprint.window)}`
        : '\u2014',
    ),
  );
}

function deploymentTable(doc: CompareDocument): HTMLElement {
  return h(
    'details',
    {},
    h('summary', {}, 'Deployment descriptor, as `tessil info` prints it'),
    h(
      'table',
      { class: 'plain' },
      h(
        'tbody',
        {},
        ...Object.entries(doc.deployment).map(([key, value]) =>
          h('tr', {}, h('th', { scope: 'row' }, key), h('td', { class: 'digest' }, valueText(value))),
        ),
      ),
    ),
  );
}

export function overviewView(doc: CompareDocument): HTMLElement {
  return h(
    'section',
    { class: 'view', 'aria-labelledby': 'view-title' },
    h('h2', { id: 'view-title', tabindex: -1 }, 'Overview'),
    summaryCards(doc),
    h('h3', {}, 'Score distribution'),
    histogramView(doc.histogram.counts, doc.summary.threshold),
    h('h3', {}, 'Provenance'),
    provenance(doc),
    deploymentTable(doc),
    h('h3', {}, 'Files'),
    skippedFiles(doc),
    emptySubmissions(doc),
    baseFiles(doc),
  );
}
