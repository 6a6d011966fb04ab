// Registers the profile of every console this build has, once; the front
// ends call it before they reach for a console.
#pragma once

void registerConsoles();
