// What the host's own CString (host_own_cstring.cpp) lets the test see. This
// header names no CString, so the test's file can include kelvo.h with it.
#pragma once

namespace host {

// How often a member of the host's own CString has run, from anywhere.
int OwnStringCalls();
// Uses the host's own CString as the host does (+=, TrimRight(";"),
// TrimLeft, TrimRight) and gives how many of those calls its members saw.
int UseOwnString();

}  // namespace host
