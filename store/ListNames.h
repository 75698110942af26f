// The rules that tie a word list's name to its word file: the display text of
// both list selectors, the name and description taken back from it, the file
// name, and which names a folder can hold as a list's file.
#pragma once

#include <string>
#include <string_view>

#include "FichierGest.h"

// A list as both selectors show it: its name, "(", its description, ")".
std::string ListDisplayText(const TInfo& list);
// The list name of a selector text: what comes before its first "(", else "".
std::string ListNameOf(std::string_view displayText);
// The description of a selector text: what lies between its first "(" and its
// last character, the closing ")".
std::string ListDescriptionOf(std::string_view displayText);

// The file of a list, in the working directory. A name holding a path
// separator would reach elsewhere, and a reserved name (see below) would be
// one of the program's own files or a device: both are refused with code 3.
std::string ListFileName(std::string_view name);

// True when `name` holds a character that no file name may hold on Windows or
// Linux: \ / : * ? " < > | or a control character.
bool HasForbiddenFileNameCharacter(std::string_view name);
// True when the list's word file would be one of the program's own record
// files, or a name that Windows keeps for a device (CON, PRN, AUX, NUL, COM1
// to COM9, LPT1 to LPT9, alone or before a dot); letter case aside, as
// Windows ignores it in file names.
bool IsReservedListName(std::string_view name);
// True when the list's file name, in UTF-8, would exceed the 255 bytes that a
// Linux folder takes for a name (which also keeps within Windows's 255 UTF-16
// units).
bool IsListNameTooLong(std::string_view name);

// What the checks that a new list's name must pass make of it, in the order
// they are made. An empty name is for the caller to handle first.
enum class TListNameCheck { Accepted, Bracket, ForbiddenCharacter, Reserved, TooLong };
TListNameCheck CheckNewListName(std::string_view name);
// The message that refuses a name, empty for Accepted.
std::string_view ListNameRefusal(TListNameCheck check);
