# Reads a multipart/form-data body on stdin with Python's own MIME parser and
# prints its parts as JSON: a second implementation to check ours against.
import email.parser
import email.policy
import json
import sys



def text(value):
    """A header parameter as the UTF-8 the sender wrote (the parser keeps unknown bytes as surrogates)."""
    if value is None:
        return None
    return str(value).encode("utf-8", "surrogateescape").decode("utf-8")


content_type = sys.argv[1]
body = sys.stdin.buffer.read()
message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
    b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body
)
if not message.is_multipart():
    sys.exit("not multipart: " + content_type)
parts = []
for part in message.iter_parts():
    parts.append(
        {
            "name": text(part.get_param("name", header="content-disposition")),
            "filename": text(part.get_param("filename", header="content-disposition")),
            "type": part.get("Content-Type"),
            "bytes": part.get_payload(decode=True).decode("latin-1"),
        }
    )
print(json.dumps({"defects": len(message.defects), "parts": parts}, sort_keys=True))
