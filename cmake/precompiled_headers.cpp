// The anchor of the shared precompiled headers: targets need a source file to build them from.
