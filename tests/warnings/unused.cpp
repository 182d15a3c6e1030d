// A file-local helper that nothing calls.
namespace
{

int Unused(int x)
{
    return x + 1;
}

} // namespace
