// Whether the calling thread has COM, for the steps that need it. Internal to
// the stand-in.
#pragma once

namespace kelvo_com {

bool ThreadHasCom();

}  // namespace kelvo_com
