// The Master System as the session and the front ends see it.
#pragma once

struct ConsoleProfile;

const ConsoleProfile &masterSystemProfile();
