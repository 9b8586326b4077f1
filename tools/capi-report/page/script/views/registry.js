// Every view of the page, in the order of its sections: the navigation and the
// sections are made from this list. A view is { id, title, draw(section),
// ready() once the index is read (optional), wide: the page's whole width, above
// the record pane (optional), aside: the record pane (optional) }.
import calls from './calls.js';
import counts from './counts.js';
import explanations from './explanations.js';
import flow from './flow.js';
import problems from './problems.js';
import protocol from './protocol.js';
import record from './record.js';

export const views = [calls, problems, counts, flow, explanations, protocol, record];
