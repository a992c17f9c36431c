// The real terminal back end lives in this folder.
