// Compiled for the precompiled header that comes with it; the program made
// of it does nothing (see HarixPrecompiledHeaders.cmake).
int main()
{
    return 0;
}
