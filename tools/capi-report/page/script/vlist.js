// A list that draws only the rows in view.
// Rows have one height. A list taller than the browser lets an element be is
// scrolled at a scale: the wheel and the keys still move it row by row. One row
// is the active one; the arrow keys move it, Enter opens it.

const MAX_SPACE = 8000000;  // px

export class VirtualList {
  // render(i) returns the element of row i; open(i) is called for a click or Enter.
  constructor(parent, { rowHeight, render, open, label }) {
    this.rowHeight = rowHeight;
    this.render = render;
    this.open = open;
    this.count = 0;
    this.active = -1;
    this.root = document.createElement('div');
    this.root.className = 'vlist';
    this.root.tabIndex = 0;
    this.root.setAttribute('role', 'listbox');
    if (label) this.root.setAttribute('aria-label', label);
    this.space = document.createElement('div');
    this.space.className = 'space';
    this.root.append(this.space);
    parent.append(this.root);
    this.scale = 1;
    this.top = 0;  // content px at the top of the view
    this.pending = false;
    this.root.addEventListener('scroll', () => this.later());
    this.root.addEventListener('wheel', (event) => {
      if (this.scale === 1 || event.ctrlKey) return;
      event.preventDefault();
      const unit = event.deltaMode === 1 ? this.rowHeight : event.deltaMode === 2 ? this.view() : 1;
      this.scrollToPixel(this.top + event.deltaY * unit);
    }, { passive: false });
    this.root.addEventListener('keydown', (event) => this.key(event));
    this.root.addEventListener('click', (event) => {
      const row = event.target.closest('.vrow');
      if (!row || event.target.closest('a')) return;
      const i = Number(row.dataset.row);
      this.setActive(i);
      if (this.open) this.open(i, event);
    });
    new ResizeObserver(() => this.layout()).observe(this.root);
  }

  view() { return this.root.clientHeight; }

  setCount(count) {
    this.count = count;
    if (this.active >= count) this.active = count - 1;
    this.layout();
  }

  layout() {
    const total = this.count * this.rowHeight;
    const height = Math.min(total, MAX_SPACE);
    this.space.style.height = height + 'px';
    const view = this.view();
    this.scale = total > height && height > view ? (total - view) / (height - view) : 1;
    this.top = Math.max(0, Math.min(this.top, total - view));
    this.draw();
  }

  later() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => this.draw());
  }

  draw() {
    this.pending = false;
    const scrollTop = this.root.scrollTop;
    // A scroll of its own (the scroll bar) moves the content by its scale.
    if (Math.abs(scrollTop - this.top / this.scale) >= 1) this.top = scrollTop * this.scale;
    const first = Math.max(0, Math.floor(this.top / this.rowHeight));
    const last = Math.min(this.count, Math.ceil((this.top + this.view()) / this.rowHeight) + 1);
    const rows = [];
    for (let i = first; i < last; i++) {
      const row = this.render(i);
      row.classList.add('vrow');
      if (i === this.active) row.classList.add('active');
      row.dataset.row = i;
      row.setAttribute('role', 'option');
      row.style.top = (scrollTop + i * this.rowHeight - this.top) + 'px';
      row.style.height = this.rowHeight + 'px';
      rows.push(row);
    }
    this.space.replaceChildren(...rows);
  }

  refresh() { this.later(); }

  scrollToPixel(y) {
    const total = this.count * this.rowHeight;
    this.top = Math.max(0, Math.min(y, total - this.view()));
    this.root.scrollTop = this.top / this.scale;
    this.draw();
  }

  // Brings row i into view, a few rows below the top when it was out of view.
  reveal(i) {
    const y = i * this.rowHeight;
    if (y >= this.top && y + this.rowHeight <= this.top + this.view()) return;
    this.scrollToPixel(y - 3 * this.rowHeight);
  }

  setActive(i) {
    if (this.count === 0) return;
    this.active = Math.max(0, Math.min(i, this.count - 1));
    this.reveal(this.active);
    this.draw();
  }

  key(event) {
    const page = Math.max(1, Math.floor(this.view() / this.rowHeight) - 1);
    const moves = {
      ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page,
      Home: -Infinity, End: Infinity,
    };
    if (event.key in moves) {
      event.preventDefault();
      const from = this.active < 0 ? (moves[event.key] > 0 ? -1 : this.count) : this.active;
      const to = Math.max(0, Math.min(this.count - 1, from + moves[event.key]));
      this.setActive(Number.isFinite(to) ? to : moves[event.key] > 0 ? this.count - 1 : 0);
    } else if (event.key === 'Enter' && this.active >= 0 && this.open) {
      event.preventDefault();
      this.open(this.active, event);
    }
  }
}
