// Nothing: the legacy encodings are not needed where URLs are always UTF-8.
