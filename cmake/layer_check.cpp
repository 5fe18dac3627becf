// An empty program for the build's layer check: linked with every object of
// one folder, it links only when the folder calls nothing outside its layers.
int main() {
    return 0;
}
