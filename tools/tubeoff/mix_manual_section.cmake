# Turns the text of 'tubeoff mix --help' (HELP_TEXT, a file) into a section of the
# manual page that help2man includes (OUTPUT): the help as written, lines kept.
file(READ "${HELP_TEXT}" text)
string(REPLACE "\\" "\\e" text "${text}")
# A minus stays a minus (roff would print a hyphen), so options can be copied.
string(REPLACE "-" "\\-" text "${text}")
# A line starting with a dot or an apostrophe would be read as a request.
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
file(WRITE "${OUTPUT}" "[MIX COMMAND]\n.nf\n${text}.fi\n")
