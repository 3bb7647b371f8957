import { formatRawJson } from '../../contract/format';

export interface RawResponseProps {
  /** "Raw native response" or "Raw diagnostic response". */
  readonly label: string;
  readonly response: { readonly schema_version: number };
}

/** The whole accepted response as indented JSON, closed at first. */
export function RawResponse({ label, response }: RawResponseProps) {
  return (
    <details className="raw-response">
      <summary>{`${label} / schema v${response.schema_version}`}</summary>
      <pre className="raw-response-body" tabIndex={0}>
        {formatRawJson(response)}
      </pre>
    </details>
  );
}
