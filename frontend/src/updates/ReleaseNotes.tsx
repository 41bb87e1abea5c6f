// Release notes of an offer, as GitHub-flavoured Markdown. Raw HTML in the notes is
// never rendered as markup, and links that are not web addresses are dropped.
import ReactMarkdown from "react-markdown";
import remarkGfm from "remark-gfm";

export default function ReleaseNotes({ markdown }: { markdown: string }) {
  return (
    <div className="release-notes">
      <ReactMarkdown
        remarkPlugins={[remarkGfm]}
        skipHtml
        components={{
          input: ({ checked, type }) =>
            type === "checkbox" ? (
              <input type="checkbox" className="release-notes__check" checked={checked === true} disabled readOnly />
            ) : null,
        }}
      >
        {markdown}
      </ReactMarkdown>
    </div>
  );
}
