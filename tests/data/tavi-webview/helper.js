// Loaded by page.html from its own folder: a file page may load the files it names.
var helperLoaded = true;
