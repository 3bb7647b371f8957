// The look and the fixed options of both source editors. Plain data, free of the editor
// library, so that the tables can be read and tested without loading it.

export type PaneLetter = 'A' | 'B';

export const THEME_NAME = 'tessil-light';

export interface ThemeRule {
  readonly token: string;
  readonly foreground: string;
  readonly fontStyle?: string;
}

export interface ThemeDefinition {
  readonly base: 'vs';
  readonly inherit: true;
  readonly rules: readonly ThemeRule[];
  readonly colors: Readonly<Record<string, string>>;
}

export const TESSIL_LIGHT: ThemeDefinition = {
  base: 'vs',
  inherit: true,
  rules: [
    { token: 'keyword', foreground: 'BF0046', fontStyle: 'bold' },
    { token: 'string', foreground: '7A1C54' },
    { token: 'comment', foreground: '656570', fontStyle: 'italic' },
    { token: 'number', foreground: '9B0050' },
    { token: 'operator', foreground: '111111' },
  ],
  colors: {
    'editor.background': '#FFFFFF',
    'editor.foreground': '#111111',
    'editorGutter.background': '#F8F8FA',
    'editor.lineHighlightBackground': '#F9EDF2',
    'editor.lineHighlightBorder': '#00000000',
    'editor.selectionBackground': '#FE0A6230',
    'editor.inactiveSelectionBackground': '#FE0A6218',
    'editorCursor.foreground': '#FE0A62',
    'editorLineNumber.foreground': '#656570',
    'editorLineNumber.activeForeground': '#BF0046',
    'editorBracketMatch.background': '#FE0A6222',
    'editorBracketMatch.border': '#FE0A62',
    'editorIndentGuide.background1': '#D9DCE3',
    'editorIndentGuide.activeBackground1': '#FE0A62',
    'scrollbarSlider.background': '#FE0A6240',
    'scrollbarSlider.hoverBackground': '#FE0A6270',
    'scrollbarSlider.activeBackground': '#DF0052A0',
    focusBorder: '#FE0A62',
    'editorWidget.background': '#F8F8FA',
    'editorWidget.border': '#D9DCE3',
  },
};

export const LANGUAGE_ID = 'python';

/** The model path of a pane's editor: 'tessil-source-A.py' or 'tessil-source-B.py'. */
export function modelPath(pane: PaneLetter): string {
  return `tessil-source-${pane}.py`;
}

/** The id of the pane's run action, bound to Ctrl+Enter (Command+Enter on macOS). */
export function runActionId(pane: PaneLetter): string {
  return `tessil-analyze-${pane}`;
}

export const RUN_ACTION_LABEL = 'Run Tessil analysis';

/** The construction options, the same for both panes except the accessible name; the
 * language is the model's (`LANGUAGE_ID`). */
export function editorOptions(pane: PaneLetter) {
  return {
    automaticLayout: true,
    minimap: { enabled: false },
    fontFamily: 'IBM Plex Mono, monospace',
    fontSize: 14,
    lineHeight: 22,
    scrollBeyondLastLine: false,
    wordWrap: 'on',
    tabSize: 4,
    insertSpaces: true,
    autoIndent: 'full',
    renderWhitespace: 'selection',
    padding: { top: 12, bottom: 12 },
    accessibilitySupport: 'auto',
    quickSuggestions: false,
    overviewRulerLanes: 0,
    scrollbar: { verticalScrollbarSize: 8, horizontalScrollbarSize: 8 },
    contextmenu: true,
    fixedOverflowWidgets: true,
    ariaLabel: `Python source ${pane}`,
    theme: THEME_NAME,
  } as const;
}
