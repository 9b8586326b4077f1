// Making the page's elements.

import { lineText, permalink } from './lines.js';

export const $ = (selector) => document.querySelector(selector);

export function element(tag, className, content) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (content !== undefined) node.textContent = content;
  return node;
}

// A link to a line of the protocol: its permalink.
export function lineLink(line, textContent) {
  const link = element('a', '', textContent || lineText(line));
  link.href = permalink(line);
  link.dataset.line = line;
  return link;
}

// Offers `content` as a file to save.
export function save(name, content, type) {
  const link = element('a');
  link.href = URL.createObjectURL(new Blob([content], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
