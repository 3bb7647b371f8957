import { truncationNotes } from '../../contract/modelWindow';
import type { TokenCounts } from '../../contract/types';
import { WarningIcon } from '../icons';

/** Says which source was longer than the model's window, how long, and what was compared. */
export function TruncationNote({ counts }: { readonly counts: TokenCounts | null }) {
  const notes = truncationNotes(counts);
  if (notes.length === 0) return null;
  return (
    <div className="truncation-note">
      {notes.map((note) => (
        <p key={note}>
          <WarningIcon size={14} className="truncation-note-icon" aria-hidden="true" />
          {note}
        </p>
      ))}
    </div>
  );
}
