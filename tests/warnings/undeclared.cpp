// A function that no header declares, outside an unnamed namespace: the
// compiler cannot tell whether anything calls it.
int tarnwick_undeclared_probe(int x)
{
    return x + 1;
}
