import type { PaneLetter } from '../../editor/editorConfig';
import { formatBytes } from '../../contract/format';
import { utf8ByteLength } from '../../contract/source';
import { EraserIcon, FolderOpenIcon } from '../icons';
import type { PaneIndex, SourceRecord } from '../studioTypes';
import { SourceEditorPane } from './SourceEditorPane';

export interface SourceCardProps {
  readonly index: PaneIndex;
  readonly source: SourceRecord;
  readonly limit: number;
  readonly busy: boolean;
  readonly onEdit: (index: PaneIndex, text: string) => void;
  readonly onImport: (index: PaneIndex) => void;
  readonly onClear: (index: PaneIndex) => void;
  readonly onRun: () => void;
  readonly onReady: (index: PaneIndex) => void;
}

const LETTERS: readonly [PaneLetter, PaneLetter] = ['A', 'B'];

/** One source pane: its head with import and clear, the editor, and the byte counter. */
export function SourceCard(props: SourceCardProps) {
  const { index, source, limit, busy } = props;
  const letter = LETTERS[index];
  const bytes = utf8ByteLength(source.text);
  const overLimit = bytes > limit;
  const title = `Source ${letter}`;
  return (
    <section className={overLimit ? 'source-card source-card-over-limit' : 'source-card'} aria-label={title}>
      <div className="source-card-head">
        <span className="eyebrow">{`0${index + 1} /`}</span>
        <h2 className="source-card-title">{title}</h2>
        <span className="source-card-name" title={source.name}>
          {source.name}
        </span>
        <span className="source-card-actions">
          <button
            type="button"
            className="icon-button"
            title={`Import source ${letter}`}
            aria-label={`Import source ${letter}`}
            disabled={busy}
            onClick={() => props.onImport(index)}
          >
            <FolderOpenIcon size={16} aria-hidden="true" />
          </button>
          <button
            type="button"
            className="icon-button"
            title={`Clear source ${letter}`}
            aria-label={`Clear source ${letter}`}
            disabled={source.text === ''}
            onClick={() => props.onClear(index)}
          >
            <EraserIcon size={16} aria-hidden="true" />
          </button>
        </span>
      </div>
      <div className="source-card-body">
        <SourceEditorPane
          pane={letter}
          text={source.text}
          onEdit={(text) => props.onEdit(index, text)}
          onRun={props.onRun}
          onReady={() => props.onReady(index)}
        />
      </div>
      <div className="source-card-foot">
        <span>PYTHON / UTF-8</span>
        <span className={overLimit ? 'byte-counter byte-counter-over' : 'byte-counter'}>
          {overLimit ? 'LIMIT EXCEEDED / ' : ''}
          {`${formatBytes(bytes)} / ${formatBytes(limit)}`}
        </span>
      </div>
    </section>
  );
}
