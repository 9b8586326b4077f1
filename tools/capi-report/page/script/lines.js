// Lines as the page names them. The summary, the index and the text number the
// lines of the whole protocol; of a protocol read from several files each line
// is named by its file and its line there, in the texts and in the permalinks.
import { File, Summary } from 'page-layout';
import { count, lastAtMost } from './common.js';
import { summary } from './data.js';

const files = summary[Summary.Files] || [];
export const severalFiles = files.length > 1;

// The file that holds a line of the whole (its place among the files).
const fileAt = (line) => lastAtMost(files.length, (k) => files[k][File.FirstLine], line);

// The name of the file that holds the line, or '' for a protocol of one file.
export const fileOf = (line) => (severalFiles ? files[fileAt(line)][File.Name] : '');

// The length of the longest name of a file, in characters.
export const longestFileName = () => Math.max(0, ...files.map((f) => f[File.Name].length));

// Whether a file begins at the line (of several files).
export const beginsFile = (line) => severalFiles && files.some((f) => f[File.FirstLine] === line);

// The line's number in its file.
export const lineNumber = (line) => (severalFiles ? line - files[fileAt(line)][File.FirstLine] + 1 : line);

// "line 1,234", and of several files "line 1,234 of capi2032.prt".
export const lineText = (line) => 'line ' + count(lineNumber(line)) + (severalFiles ? ' of ' + fileOf(line) : '');

// "#line-1234", and of several files "#line-1234-of-capi2032.prt".
export const permalink = (line) =>
  '#line-' + lineNumber(line) + (severalFiles ? '-of-' + encodeURIComponent(fileOf(line)) : '');

// The line of the whole that a permalink names, or undefined.
export function lineOfPermalink(hash) {
  const m = /^#line-(\d+)(?:-of-(.+))?$/.exec(hash);
  if (!m || (m[2] !== undefined) !== severalFiles) return undefined;
  if (!severalFiles) return Number(m[1]);
  let name;
  try {
    name = decodeURIComponent(m[2]);
  } catch {
    return undefined;
  }
  const k = files.findIndex((f) => f[File.Name] === name);
  if (k < 0) return undefined;
  const line = files[k][File.FirstLine] + Number(m[1]) - 1;
  const end = k + 1 < files.length ? files[k + 1][File.FirstLine] : summary[Summary.Lines] + 1;
  return Number(m[1]) >= 1 && line < end ? line : undefined;
}
