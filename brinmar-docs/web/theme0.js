// The theme before the first paint: the page's `theme` parameter, else the host's stored one.
'use strict';

// Sets the root's theme: "dark" and "night" are themes of their own, anything else is light.
function bkxTheme(name) {
  const root = document.documentElement;
  const dark = name === 'dark' || name === 'night';
  if (dark) root.setAttribute('data-theme', name);
  else root.removeAttribute('data-theme');
  root.style.colorScheme = dark ? 'dark' : 'light';
  return dark ? name : 'light';
}

(function () {
  let stored = null;
  try {
    stored = window.localStorage.getItem('bqx-theme');
  } catch (e) {
    /* storage unavailable */
  }
  const param = new URLSearchParams(window.location.search).get('theme');
  bkxTheme(param !== null ? param : stored);
})();
