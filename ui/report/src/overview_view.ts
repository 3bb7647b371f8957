// The first page: what was compared with what, by which model, and how the
// scores fell: summary, score distribution and provenance.

import type { CompareDocument, Deployment } from './document';
import { h, type Child } from './dom';
import {
  countOf,
  formatBytes,
  formatCommandLine,
  formatCount,
  formatPercent,
  formatScore,
  listingRule,
} from './format';
import { histogramView } from './histogram';

function fact(term: string, ...value: Child[]): Child[] {
  return [h('dt', {}, term), h('dd', {}, ...value)];
}

function valueText(value: string | number | boolean | null): string {
  if (value === null) return '\u2014';
  return String(value);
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
    card('pairs of submissions', formatCount(summary.pairs)),
    card('pairs sharing code', formatCount(summary.pairs_sharing_code)),
    card('pairs at or above the threshold', formatCount(summary.pairs_at_or_above_threshold)),
    card('pairs listed', formatCount(summary.pairs_listed)),
    card('groups', formatCount(doc.groups.length)),
    card('fingerprints forced by the task', formatCount(summary.task_forced_fingerprints)),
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

// What the command warned of on standard error: a --by-folder layout that
// looks one level too high, --info rows or submissions left unmatched.
function warnings(doc: CompareDocument): Child {
  if (doc.warnings.length === 0) return null;
  return h(
    'section',
    { class: 'warnings', 'aria-labelledby': 'warnings-title' },
    h('p', { id: 'warnings-title', class: 'list-title' }, `Warnings (${formatCount(doc.warnings.length)})`),
    h('ul', {}, ...doc.warnings.map((warning) => h('li', {}, warning))),
  );
}

// The files converted from a legacy encoding before they were compared.
function decodedFiles(doc: CompareDocument): Child {
  const decoded = doc.files.filter((file) => file.decoded_from !== null);
  if (decoded.length === 0) return null;
  return h(
    'section',
    { 'aria-labelledby': 'decoded-files' },
    h(
      'p',
      { id: 'decoded-files', class: 'list-title' },
      `Files decoded from a legacy encoding (${formatCount(decoded.length)}): compared as their text`,
    ),
    h(
      'ul',
      { class: 'paths' },
      ...decoded.map((file) => h('li', {}, h('span', { class: 'path' }, file.path), ` (${file.decoded_from ?? ''})`)),
    ),
  );
}

function emptySubmissions(doc: CompareDocument): Child {
  const folders = doc.summary.empty_submissions;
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
          h('td', { class: 'digest' }, file.sha256),
        ),
      ),
    ),
  );
}

function provenance(doc: CompareDocument): HTMLElement {
  const { deployment, options } = doc;
  return h(
    'dl',
    { class: 'facts' },
    ...fact('Generated', doc.generated_at),
    ...fact('Command line', h('code', {}, formatCommandLine(doc.command_line))),
    ...fact(
      'Model',
      `${deployment.experiment_id} (${deployment.model_family}, ` +
        `${deployment.representation}, ${formatCount(deployment.parameter_count)} parameters)`,
    ),
    ...fact('Model digest (SHA-256)', h('code', { class: 'digest' }, deployment.artifact_sha256)),
    ...fact('Vocabulary digest (SHA-256)', h('code', { class: 'digest' }, valueText(deployment.vocabulary_digest))),
    ...fact(
      'Similarity',
      'the share of the smaller side\u2019s code also found in the other, counted in fingerprints, ' +
        'with starter code and code forced by the task left out, ' +
        'and scaled down while little of what the two share is theirs alone; ' +
        'two files nearly the same as a whole (70 % or more of all their code, the task\u2019s included) ' +
        'are at least that similar, and their fragments take in the task\u2019s code too',
    ),
    ...fact(
      'Threshold',
      `${formatScore(doc.summary.threshold)}: a pair of similarity at or above it is classed Similar`,
    ),
    ...fact(
      'Model score',
      `the model\u2019s whole-file score, as tessil analyze gives it, shown beside the similarity and taking no part ` +
        `in the ranking; its threshold ${formatScore(doc.summary.model_threshold)}`,
    ),
    ...fact('Submissions', options.by_folder ? 'one per folder (all of its files together)' : 'one per file'),
    ...fact('Files included', options.include.join(', ')),
    ...fact('Pairs listed', listingRule(options)),
    ...fact(
      'Code forced by the task',
      `code found in more than ${formatPercent(options.task_forced_share)} of the submissions: ` +
        `${countOf(doc.summary.task_forced_fingerprints, 'fingerprint')} of ${formatCount(doc.summary.fingerprints)}, ` +
        'left out like starter code',
    ),
    ...fact(
      'Matching fragments',
      `fingerprints of ${options.fingerprint.k} consecutive tokens, one kept in each window of ${options.fingerprint.window}`,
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
        ...Object.entries<Deployment[keyof Deployment]>(doc.deployment).map(([key, value]) =>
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
    warnings(doc),
    summaryCards(doc),
    h('h3', {}, 'Similarity distribution'),
    histogramView(doc.histogram.counts, doc.summary.threshold),
    h('h3', {}, 'Provenance'),
    provenance(doc),
    deploymentTable(doc),
    h('h3', {}, 'Files'),
    skippedFiles(doc),
    emptySubmissions(doc),
    decodedFiles(doc),
    baseFiles(doc),
  );
}
