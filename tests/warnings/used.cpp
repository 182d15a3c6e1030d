// A file-local helper, called by a function that a declaration shares.
namespace
{

int Used(int x)
{
    return x + 1;
}

} // namespace

int tarnwick_used_probe(int x);

int tarnwick_used_probe(int x)
{
    return Used(x);
}
