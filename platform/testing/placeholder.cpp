// The virtual terminal back end for the tests lives in this folder.
