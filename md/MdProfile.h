// The Mega Drive as the session and the front ends see it.
#pragma once

struct ConsoleProfile;

const ConsoleProfile &megaDriveProfile();
