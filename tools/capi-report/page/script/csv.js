// Comma-separated values as spreadsheet programs read them.

// A field in quotes where it must be: one with a comma, a quote or a line end,
// and one that a spreadsheet would take as a formula (it begins with "=", "+",
// "-", "@", a tab or a carriage return), which also gets a "'" in front, so that
// a calling number "=HYPERLINK(...)" stays text.
function field(value) {
  let text = String(value);
  const formula = /^[=+\-@\t\r]/.test(text);
  if (formula) text = "'" + text;
  return formula || /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

// The head and the rows as CSV, CR LF after each line.
export function csvText(head, rows) {
  return [head, ...rows].map((cells) => cells.map(field).join(',')).join('\r\n') + '\r\n';
}
