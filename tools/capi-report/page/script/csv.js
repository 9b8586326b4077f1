// Comma-separated values as spreadsheet programs read them.

// A field in quotes where it must be: one with a comma, a quote or a line end.
function field(value) {
  const text = String(value);
  return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

// The head and the rows as CSV, CR LF after each line.
export function csvText(head, rows) {
  return [head, ...rows].map((cells) => cells.map(field).join(',')).join('\r\n') + '\r\n';
}
