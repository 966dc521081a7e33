#pragma once

// Registers the built-in pictures and sounds; safe to call more than once.
void initMailwickResources();
