'use strict';
// The planner's shipped data for node tests: the 10° land tiles cut from the packed planner page,
// the sea-route network, and the overview coastline as the coarse land.
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const B = require('../../brinmar-mail/navigator/bxnav.js');
const L = require('../../brinmar-mail/web/navland.js');

const root = path.join(__dirname, '../..');
const page = zlib.gunzipSync(fs.readFileSync(path.join(root, 'brinmar-mail/web/navigator/brinmar-navigator.html.gz'))).toString('utf8');
function assigned(name) {
  const at = page.indexOf('window.' + name + '=');
  const end = page.indexOf(';</script>', at);
  return JSON.parse(page.slice(at + name.length + 8, end));
}
const INDEX = assigned('BX_LAND10_INDEX');
const DATA = assigned('BX_LAND10_DATA');
const net = JSON.parse(fs.readFileSync(path.join(root, 'brinmar-mail/navigator/data/bx_net.json'), 'utf8'));

// The overview coastline (hundredths of a degree, deltas) as GeoJSON for the coarse land.
function coarseLand() {
  const o = JSON.parse(fs.readFileSync(path.join(root, 'brinmar-mail/web/navmap-land.json'), 'utf8'));
  const features = o.rings.map((r) => {
    const pts = [];
    let x = 0, y = 0;
    for (let i = 0; i < r.length; i += 2) {
      x = i ? x + r[i] : r[0];
      y = i ? y + r[i + 1] : r[1];
      pts.push([x / o.scale, y / o.scale]);
    }
    return {geometry: {type: 'Polygon', coordinates: [pts]}};
  });
  return new B.Land({features});
}

// A fresh tile set with none loaded yet.
const land10 = () => new L.Land10(INDEX, (k) => DATA[k]);

module.exports = {net, coarseLand, land10};
