#pragma once

#include <QString>

// Files of the data directory hold the user's text and stored credentials:
// the directory is made readable by its owner alone, and so are the files.

// Creates `dir` with its missing parents; a directory created here gets mode
// 0700. Returns 0, or -1 when it does not exist afterwards.
int make_private_dir(const QString &dir);
// Gives an existing file mode 0600. Returns 0 or -1.
int make_private_file(const QString &path);
