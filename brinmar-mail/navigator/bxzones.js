// The areas the route planner reminds of: emission control areas, ship reporting and traffic
// services, canals, security reporting areas and polar waters. Boundaries are simplified and
// approximate, for planning reminders only; a ring may run over land.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.BXZones = make();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const ECA_IN = 'Fuel with max. 0.10% sulphur. Complete the change-over before entry and record date, time, ' +
    'position and fuel ROBs.';
  const ECA_OUT = 'Leaving the ECA: change-over back only after the exit position; record date, time, position and ROBs.';
  const TIER3 = ' NOx Tier III applies to ships built from 2021.';
  const TIER3_US = ' NOx Tier III applies to ships built from 2016.';
  const SRS_IN = (sys, how) => `Mandatory reporting (${sys}): ${how} Keep a listening watch on the VTS channel.`;
  const TUBRAP = [
    {h: 24, t: 'TUBRAP SP-1 report to Turkish Straits VTS (at least 24 h before the straits)'},
    {h: 2, t: 'TUBRAP SP-2 report (2 h or 20 NM before the straits)'},
  ];
  const SEC_OUT = 'Leaving the area: send the exit report and return to the normal security level if the company so orders.';

  const AREAS = [
    {id: 'eca-nsbs', kind: 'eca', name: 'North Sea and Baltic ECA', short: 'N.Sea/Baltic ECA',
      enter: ECA_IN + TIER3, exit: ECA_OUT,
      ring: [[-5, 48.3], [-5, 50.2], [-7, 52], [-6.5, 56], [-4, 58.6], [-4, 62], [5, 62], [14, 66], [25, 66.5],
        [31, 66], [32, 60], [30, 54], [22, 53.5], [14, 53], [9, 52.5], [4, 50.8], [1.5, 50.1], [-1.5, 48.3], [-5, 48.3]]},
    {id: 'eca-med', kind: 'eca', name: 'Mediterranean Sea ECA (SOx)', short: 'Med SECA', from: '2025-05-01',
      enter: ECA_IN, exit: ECA_OUT,
      ring: [[-5.6, 35.6], [-5.6, 36.4], [-1, 39], [3, 43.8], [8.5, 44.6], [12.5, 45.9], [14.5, 45.7], [19.5, 42],
        [23, 40.5], [26.15, 40.6], [26.15, 40.0], [28.5, 36.7], [36.3, 36.9], [36.3, 31], [32.5, 31.0], [25, 31.5],
        [20, 30], [11, 33], [10, 34], [-1, 35.2], [-5.6, 35.6]]},
    {id: 'eca-na-atl', kind: 'eca', name: 'North American ECA (Atlantic and Gulf of Mexico)', short: 'N.American ECA',
      enter: ECA_IN + TIER3_US, exit: ECA_OUT,
      ring: [[-97.5, 25.8], [-96.5, 22.5], [-87, 23.5], [-82, 23.8], [-79.5, 24.5], [-76.5, 27], [-74, 30.5],
        [-71, 34.5], [-66.5, 39], [-60, 41.5], [-55, 44.5], [-51, 46.5], [-56, 52], [-60, 51.5], [-65, 48.5],
        [-70, 46], [-75, 42], [-78, 37], [-81, 32], [-83, 30], [-90, 30.5], [-97.5, 28.5], [-97.5, 25.8]]},
    {id: 'eca-na-pac', kind: 'eca', name: 'North American ECA (Pacific)', short: 'N.American ECA',
      enter: ECA_IN + TIER3_US, exit: ECA_OUT,
      ring: [[-117.1, 32.5], [-121, 31], [-126, 35.5], [-129, 40], [-130, 45], [-131, 48.5], [-134, 51], [-138, 55],
        [-141, 59.5], [-136, 59.5], [-130, 55], [-125, 50], [-123, 47], [-124, 42], [-122.5, 37.5], [-118.5, 34],
        [-117.1, 32.5]]},
    {id: 'eca-hi', kind: 'eca', name: 'North American ECA (Hawaii)', short: 'Hawaii ECA', enter: ECA_IN, exit: ECA_OUT,
      ring: [[-161.5, 18], [-161.5, 23.5], [-153.5, 23.5], [-153.5, 18], [-161.5, 18]]},
    {id: 'eca-uscar', kind: 'eca', name: 'US Caribbean Sea ECA', short: 'US Caribbean ECA', enter: ECA_IN, exit: ECA_OUT,
      ring: [[-68.5, 16.5], [-68.5, 20], [-63.5, 20], [-63.5, 16.5], [-68.5, 16.5]]},
    {id: 'eca-nor', kind: 'eca', name: 'Norwegian Sea ECA', short: 'Norwegian Sea ECA', from: '2027-03-01',
      enter: ECA_IN + TIER3, exit: ECA_OUT,
      ring: [[4, 62], [-2, 64], [6, 70], [16, 74], [31, 72], [31, 69.8], [20, 70], [14, 67], [5, 62], [4, 62]]},
    {id: 'caldovrep', kind: 'srs', name: 'Dover Strait (CALDOVREP)', short: 'CALDOVREP',
      enter: SRS_IN('CALDOVREP', 'report to Gris-Nez Traffic or Dover Coastguard on entry.'),
      ring: [[0.6, 50.6], [1.0, 51.3], [1.8, 51.5], [2.2, 51.15], [1.5, 50.6], [0.6, 50.6]]},
    {id: 'ouessrep', kind: 'srs', name: 'Off Ushant (OUESSREP)', short: 'Ushant TSS',
      enter: SRS_IN('OUESSREP', 'report to Ouessant Traffic on entry.'),
      ring: [[-6.4, 48.0], [-6.4, 49.1], [-4.9, 49.1], [-4.9, 48.0], [-6.4, 48.0]]},
    {id: 'finrep', kind: 'srs', name: 'Off Finisterre (FINREP)', short: 'Finisterre TSS',
      enter: SRS_IN('FINREP', 'report to Finisterre Traffic on entry.'),
      ring: [[-10.5, 42.4], [-10.5, 43.7], [-9.3, 43.7], [-9.3, 42.4], [-10.5, 42.4]]},
    {id: 'gibrep', kind: 'srs', name: 'Strait of Gibraltar (GIBREP)', short: 'GIBREP',
      enter: SRS_IN('GIBREP', 'report to Tarifa Traffic on entry.'),
      ring: [[-6.0, 35.75], [-6.0, 36.1], [-5.2, 36.2], [-5.2, 35.8], [-6.0, 35.75]]},
    {id: 'bonifrep', kind: 'srs', name: 'Strait of Bonifacio (BONIFREP)', short: 'BONIFREP', narrows: true,
      enter: SRS_IN('BONIFREP', 'report to Bonifacio Traffic on entry.'),
      ring: [[8.9, 41.2], [8.9, 41.5], [9.6, 41.5], [9.6, 41.2], [8.9, 41.2]]},
    {id: 'messina', kind: 'srs', name: 'Strait of Messina', short: 'Messina VTS', narrows: true,
      enter: SRS_IN('Messina VTS', 'report to Messina VTS before entering the strait.'),
      ring: [[15.45, 37.9], [15.45, 38.35], [15.8, 38.35], [15.8, 37.9], [15.45, 37.9]]},
    {id: 'dardanelles', kind: 'srs', name: 'Turkish Straits: Dardanelles (TUBRAP)', short: 'Dardanelles',
      group: 'tubrap', narrows: true, notice: TUBRAP,
      enter: SRS_IN('TUBRAP', 'report to Canakkale VTS on entry; pilotage strongly recommended.'),
      ring: [[26.1, 39.95], [26.1, 40.2], [26.75, 40.55], [26.85, 40.35], [26.4, 39.95], [26.1, 39.95]]},
    {id: 'bosporus', kind: 'srs', name: 'Turkish Straits: Bosporus (TUBRAP)', short: 'Bosporus',
      group: 'tubrap', narrows: true, notice: TUBRAP,
      enter: SRS_IN('TUBRAP', 'report to Istanbul VTS on entry; pilotage strongly recommended.'),
      ring: [[28.9, 40.95], [28.9, 41.3], [29.25, 41.3], [29.25, 40.95], [28.9, 40.95]]},
    {id: 'gofrep', kind: 'srs', name: 'Gulf of Finland (GOFREP)', short: 'GOFREP',
      enter: SRS_IN('GOFREP', 'report to Helsinki, Tallinn or St. Petersburg Traffic on entry.'),
      ring: [[22.5, 59.2], [22.5, 60.2], [30.5, 60.8], [30.5, 59.5], [22.5, 59.2]]},
    {id: 'beltrep', kind: 'srs', name: 'Great Belt (BELTREP)', short: 'BELTREP', narrows: true,
      enter: SRS_IN('BELTREP', 'report to Great Belt VTS on entry.'),
      ring: [[10.6, 54.9], [10.6, 56.0], [11.3, 56.0], [11.3, 54.9], [10.6, 54.9]]},
    {id: 'soundrep', kind: 'srs', name: 'The Sound (SOUNDREP)', short: 'SOUNDREP', narrows: true,
      enter: SRS_IN('SOUNDREP', 'report to Sound VTS on entry.'),
      ring: [[12.5, 55.3], [12.5, 56.15], [12.95, 56.15], [12.95, 55.3], [12.5, 55.3]]},
    {id: 'straitrep', kind: 'srs', name: 'Straits of Malacca and Singapore (STRAITREP)', short: 'STRAITREP',
      narrows: true, enter: SRS_IN('STRAITREP', 'report to Klang VTS or Singapore VTIS on entry.'),
      ring: [[99.5, 4.5], [101.5, 3.5], [103.3, 1.5], [104.5, 1.4], [104.5, 1.1], [103.5, 1.0], [102.5, 1.5],
        [100.5, 2.8], [99.5, 3.6], [99.5, 4.5]]},
    {id: 'reefrep', kind: 'srs', name: 'Torres Strait and Great Barrier Reef (REEFREP)', short: 'REEFREP',
      enter: SRS_IN('REEFREP', 'report to REEFVTS on entry; compulsory pilotage areas apply.'),
      ring: [[141.5, -9.2], [146, -9.2], [147, -14], [150, -18], [153.5, -24.5], [151.5, -24.5], [146, -18],
        [143.5, -14], [141.5, -11], [141.5, -9.2]]},
    {id: 'hormuz', kind: 'srs', name: 'Strait of Hormuz TSS', short: 'Hormuz TSS',
      enter: SRS_IN('Hormuz', 'report to the VTS on entry and keep to the scheme.'),
      ring: [[56.0, 26.0], [56.0, 26.8], [57.0, 26.8], [57.0, 26.0], [56.0, 26.0]]},
    {id: 'bam', kind: 'srs', name: 'Bab-el-Mandeb TSS', short: 'Bab-el-Mandeb',
      enter: SRS_IN('Bab-el-Mandeb', 'keep to the scheme and follow the current security advice.'),
      ring: [[43.1, 12.35], [43.1, 12.9], [43.6, 12.9], [43.6, 12.35], [43.1, 12.35]]},
    {id: 'suez', kind: 'canal', name: 'Suez Canal', short: 'Suez Canal',
      enter: 'Suez Canal: transit documents and canal dues via the agent; convoy times as given by the SCA.',
      ring: [[32.15, 29.85], [32.15, 31.35], [32.75, 31.35], [32.75, 29.85], [32.15, 29.85]]},
    {id: 'panama', kind: 'canal', name: 'Panama Canal', short: 'Panama Canal',
      notice: [{h: 96, t: 'Panama Canal: ETA notice and documents to the ACP (96 h before arrival, via the agent). ' +
        'Check the current Advisories to Shipping'}],
      enter: 'Panama Canal: transit as booked with the ACP; pilot and line handlers board at the anchorage.',
      ring: [[-80.05, 8.75], [-80.05, 9.45], [-79.45, 9.45], [-79.45, 8.75], [-80.05, 8.75]]},
    {id: 'corinth', kind: 'canal', name: 'Corinth Canal', short: 'Corinth Canal', narrows: true,
      enter: 'Corinth Canal: transit by appointment with the canal authority; pilot compulsory.',
      ring: [[22.9, 37.88], [22.9, 37.98], [23.08, 37.98], [23.08, 37.88], [22.9, 37.88]]},
    {id: 'ukmto-vra', kind: 'sec', name: 'UKMTO Voluntary Reporting Area', short: 'UKMTO VRA',
      enter: 'Send the UKMTO initial report and daily position reports; apply the current BMP guidance.', exit: SEC_OUT,
      ring: [[32.0, 30.0], [43.0, 16.0], [51.0, 11.8], [58.0, 27.0], [78.0, 10.0], [65.0, -5.0], [40.0, -5.0],
        [39.0, 10.0], [32.0, 30.0]]},
    {id: 'gog', kind: 'sec', name: 'Gulf of Guinea (MDAT-GoG area)', short: 'Gulf of Guinea',
      enter: 'Register with MDAT-GoG and send daily reports; apply the current BMP West Africa guidance.', exit: SEC_OUT,
      ring: [[-17.0, 15.0], [-17.0, -15.0], [14.0, -15.0], [14.0, 7.0], [-17.0, 15.0]]},
    {id: 'arctic', kind: 'polar', name: 'Arctic waters (Polar Code)', short: 'Arctic waters',
      enter: 'Polar Code: Polar Ship Certificate and Polar Water Operational Manual; check ice information and the limits of the ship.',
      ring: [[-180, 60], [-180, 90], [180, 90], [180, 60], [60, 67], [35, 70], [0, 74], [-20, 68], [-45, 58],
        [-60, 58], [-90, 58], [-165, 60], [-180, 60]]},
    {id: 'antarctic', kind: 'polar', name: 'Antarctic area (Polar Code)', short: 'Antarctic',
      enter: 'Polar Code: Polar Ship Certificate and Polar Water Operational Manual; check ice information and the limits of the ship.',
      ring: [[-180, -60], [180, -60], [180, -90], [-180, -90], [-180, -60]]},
  ];

  const EU = ['AT', 'BE', 'BG', 'HR', 'CY', 'DK', 'EE', 'FI', 'FR', 'DE', 'GR', 'IE', 'IT', 'LV', 'LT', 'MT', 'NL', 'PL',
    'PT', 'RO', 'SI', 'ES', 'SE', 'NO', 'IS'];
  // Pre-arrival reports due by the destination's country (ISO letters).
  function arrivalNotices(cty) {
    const c = String(cty || '').toUpperCase();
    if (c === 'US') return [{h: 96, t: 'USCG Notice of Arrival (eNOA): at least 96 h before arrival at a US port'}];
    if (c === 'CA') return [{h: 96, t: 'Canada: Pre-Arrival Information Report (96 h before entering Canadian waters)'}];
    if (c === 'AU') return [{h: 96, t: 'Australia: pre-arrival report to the ABF (96 h before arrival)'}];
    if (EU.includes(c)) {
      return [{h: 72, t: 'EU/EEA port: 72 h pre-arrival notification if the ship is eligible for expanded inspection (Paris MoU)'},
        {h: 24, t: 'EU/EEA port: 24 h pre-arrival notification and dangerous/polluting goods notification (National Single Window)'}];
    }
    return [];
  }

  return {AREAS, arrivalNotices};
});
