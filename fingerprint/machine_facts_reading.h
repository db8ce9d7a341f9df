// The facts a fingerprint is made of, read on one open connection: the MAC
// list, the processor identifier, the disk's serial and the system UUID
// through WMI, the OS machine id from the registry, and the machine kind's
// container and user namespace.
#pragma once

#include "fingerprint/part_values.h"
#include "wmi/wmi_connection.h"

// KELVO_OK with *pFacts filled; KELVO_E_QUERY_FAILED when a part could not
// be read (a query WMI refused or broke off, a registry read that failed),
// since a fingerprint without it might match where it should not, or fail
// to; KELVO_E_OUT_OF_MEMORY. A wait or memory that ran out in a query is
// noted on the connection, whose result then comes first.
int ReadMachineFacts(CWmiConnection& connection, MachineFacts* pFacts);
