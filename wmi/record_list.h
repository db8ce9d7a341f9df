// What the three query classes do with their record lists: delete every
// record, and rebuild the value texts with one empty string per record.
#pragma once

#include "platform/mfc/afx.h"

template <typename TRecord>
void DeleteRecords(CPtrArray& records) {
    for (int i = 0; i < records.GetSize(); ++i) {
        delete static_cast<TRecord*>(records.GetAt(i));
    }
    records.SetSize(0, -1);
}

inline BOOL ResetValueTexts(CStringArray& values, const CPtrArray& records) {
    values.SetSize(0, -1);
    for (int i = 0; i < records.GetSize(); ++i) {
        values.SetAtGrow(values.GetSize(), CString());
    }
    return TRUE;
}
