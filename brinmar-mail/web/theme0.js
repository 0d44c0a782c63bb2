// Applies the saved theme before the first paint.
try {
  var bqxTheme = window.localStorage.getItem('bqx-theme');
  if (bqxTheme === 'dark' || bqxTheme === 'night') {
    document.documentElement.setAttribute('data-theme', bqxTheme);
  }
} catch (e) {
  /* storage unavailable */
}
