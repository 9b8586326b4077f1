// The Info, Reason, Reject, CIP and B protocol values that occur, with their
// meanings, and what the bytes of the other parameters were read out as.
import { Decoded, DecodedValues, Explained, Summary } from 'page-layout';
import { hex } from '../common.js';
import { summary } from '../data.js';
import { element, lineLink } from '../dom.js';
import { table, titled } from './tables.js';

const TITLES = [['Result', 'Call results'], ['Info', 'Info'], ['Reason', 'Reason'],
  ['Reason_B3', 'Reason_B3'], ['Reject', 'Reject'], ['CIPValue', 'CIPValue'],
  ['B1protocol', 'B1protocol'], ['B2protocol', 'B2protocol'], ['B3protocol', 'B3protocol']];

function draw(section) {
  section.append(element('p', 'hint', 'The values that occur, named from the CAPI 2.0 tables, and ' +
    'what the bytes of the other parameters say, read out as CAPI 2.0 and Q.931 define them.'));
  const parent = element('div', 'counts');
  parent.id = 'explanation-tables';
  section.append(parent);
  const explain = summary[Summary.Explain];
  for (const [parameter, title] of TITLES) {
    const values = explain[parameter];
    if (!values) continue;
    const wide = parameter === 'Result' || parameter.startsWith('Info') || parameter.startsWith('Reason');
    const rows = Object.keys(values).map(Number).sort((a, b) => a - b).map((value) => {
      const v = values[value];
      const shown = wide ? '0x' + hex(value, 4).toUpperCase() : '0x' + hex(value);
      const bad = v[Explained.Failing];
      const text = v[Explained.Meaning] || 'not defined';
      return [element('code', bad ? 'bad' : '', shown),
        element('span', !v[Explained.Meaning] ? 'hint' : bad ? 'bad' : '', text),
        v[Explained.Count], lineLink(v[Explained.First])];
    });
    titled(parent, title, table(['Value', 'Meaning', 'Count', 'First'], rows, 'explain'));
  }
  const decoded = summary[Summary.Decoded] || {};
  for (const parameter of Object.keys(decoded).sort()) {
    const values = decoded[parameter];
    const rows = values[DecodedValues.Values].map((v) => [element('code', '', v[Decoded.Rendering]),
      element('span', '', v[Decoded.Text]), v[Decoded.Count], lineLink(v[Decoded.First])]);
    const others = values[DecodedValues.LeftOut];
    if (others) rows.push(['', element('span', 'hint', 'other values'), others, '']);
    titled(parent, parameter, table(['Value', 'What it says', 'Count', 'First'], rows, 'explain'));
  }
}

export default { id: 'explanations', title: 'Explanations', draw };
