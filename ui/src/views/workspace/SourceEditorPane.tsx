import { useEffect, useRef, useState } from 'react';
import type { PaneLetter } from '../../editor/editorConfig';
import { createSourceEditor, loadEditorRuntime, type SourceEditor } from '../../editor/sourceEditor';
import { LoadingIndicator } from '../shared/LoadingIndicator';

export interface SourceEditorPaneProps {
  readonly pane: PaneLetter;
  /** The controller's text for the pane. */
  readonly text: string;
  readonly onEdit: (text: string) => void;
  readonly onRun: () => void;
  readonly onReady: () => void;
}

/** How the keyboard gets out of an editor, read out as the editor's description. */
export const EDITOR_KEY_HELP =
  'Tab indents. To leave the editor, press Escape and then Tab or Shift+Tab, or press Ctrl+M to switch Tab between indenting and moving focus.';

const keyHelpId = (pane: PaneLetter) => `source-editor-keys-${pane}`;

/**
 * One pane's code editor. The user's changes go out through `onEdit`; a text that changes
 * from elsewhere (example, swap, import, clear) comes in as one undoable replacement.
 */
export function SourceEditorPane({ pane, text, onEdit, onRun, onReady }: SourceEditorPaneProps) {
  const containerRef = useRef<HTMLDivElement>(null);
  const editorRef = useRef<SourceEditor | null>(null);
  // The text that editor and controller last agreed on; only a different one is pushed in.
  const agreedText = useRef(text);
  const latest = useRef({ text, onEdit, onRun, onReady });
  const [ready, setReady] = useState(false);

  useEffect(() => {
    latest.current = { text, onEdit, onRun, onReady };
  });

  useEffect(() => {
    let disposed = false;
    let editor: SourceEditor | undefined;
    void loadEditorRuntime().then(() => {
      const container = containerRef.current;
      if (disposed || container === null) return;
      agreedText.current = latest.current.text;
      editor = createSourceEditor({
        container,
        pane,
        text: agreedText.current,
        onUserChange: (changed) => {
          agreedText.current = changed;
          latest.current.onEdit(changed);
        },
        onRun: () => latest.current.onRun(),
        keyHelpId: keyHelpId(pane),
      });
      editorRef.current = editor;
      setReady(true);
      latest.current.onReady();
    });
    return () => {
      disposed = true;
      editorRef.current = null;
      editor?.dispose();
    };
  }, [pane]);

  useEffect(() => {
    const editor = editorRef.current;
    if (editor === null || text === agreedText.current) return;
    agreedText.current = text;
    editor.replaceText(text);
  }, [text, ready]);

  return (
    <div className="source-editor">
      <p id={keyHelpId(pane)} className="visually-hidden">
        {EDITOR_KEY_HELP}
      </p>
      <div ref={containerRef} className="source-editor-host" data-code-editor="" />
      {!ready && (
        <div className="source-editor-loading">
          <LoadingIndicator text="Loading local editor…" />
        </div>
      )}
    </div>
  );
}
