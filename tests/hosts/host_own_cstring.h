// What the host's own CString (host_own_cstring.cpp) lets the test see. This
// header names no CString, so the test's file can include kelvo/cstring.h
// with it.
#pragma once

#include <string>

namespace host {

// How often a member of the host's own CString has run, from anywhere.
int OwnStringCalls();
// Uses the host's own CString as the host does (+=, TrimRight(";"),
// TrimLeft, TrimRight) and gives how many of those calls its members saw.
int UseOwnString();
// GetMacIDBuf's text, called from the file that defines the host's CString
// and includes kelvo.h, kept in one of the host's strings.
std::string MacListIntoOwnString();

}  // namespace host
