#pragma once

// The date this program was compiled, as "Mmm dd yyyy" (11 characters).
const char *buildDate();
