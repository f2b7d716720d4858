// startup_reference.cpp - the least a program showing the title must do,
// timed from its launch: open an 800 x 600 SDL window, decode with libpng
// the logo's picture and every picture of the title screen, and present one
// frame (the title's sky). Run by bench/startup.sh in a folder of generated
// data, with the launch time (CLOCK_REALTIME in nanoseconds) as its
// argument; prints the seconds from it to the presented frame.
#include <SDL.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
const int kWidth = 800;
const int kHeight = 600;
const char kTextures[] = "Image/Textures/";
const char *const kPictures[] = {"Logo/Logo.png",       "Title/Sky.png",     "Title/NearForest.png",
                                 "Title/BigTree.png",   "Title/Credit.png",  "Title/NetPlay.png",
                                 "Title/Exit.png",      "Title/Single.png",  "Title/Leaf_1.png",
                                 "Title/Leaf_2.png",    "Title/Leaf_3.png",  "Fruit/Absorb.png",
                                 "Fruit/Normal.png",    "Fruit/Terminate.png"};

struct Picture
{
    unsigned width = 0, height = 0;
    std::vector<unsigned char> bgra;
};

bool Decode(const std::string &path, Picture *picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    picture->width = image.width;
    picture->height = image.height;
    picture->bgra.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, NULL, picture->bgra.data(), 0, NULL))
    {
        png_image_free(&image);
        return false;
    }
    return true;
}

long long Now()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: startup_reference LAUNCH_NANOSECONDS\n");
        return 2;
    }
    long long launched = atoll(argv[1]);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        fprintf(stderr, "startup_reference: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window *window = SDL_CreateWindow("PiloTumbo", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                          kHeight, SDL_WINDOW_SHOWN);
    SDL_Surface *screen = window ? SDL_GetWindowSurface(window) : nullptr;
    if (screen == nullptr)
    {
        fprintf(stderr, "startup_reference: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<Picture> pictures(sizeof kPictures / sizeof kPictures[0]);
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        if (!Decode(std::string(kTextures) + kPictures[i], &pictures[i]))
        {
            fprintf(stderr, "startup_reference: cannot read %s\n", kPictures[i]);
            return 1;
        }
    }
    SDL_Surface *sky = SDL_CreateRGBSurfaceWithFormatFrom(pictures[1].bgra.data(), (int)pictures[1].width,
                                                          (int)pictures[1].height, 32, (int)pictures[1].width * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect whole = {0, 0, kWidth, kHeight};
    if (sky == nullptr || SDL_BlitScaled(sky, nullptr, screen, &whole) != 0 || SDL_UpdateWindowSurface(window) != 0)
    {
        fprintf(stderr, "startup_reference: %s\n", SDL_GetError());
        return 1;
    }
    long long shown = Now();
    printf("%.4f\n", (double)(shown - launched) / 1e9);
    SDL_FreeSurface(sky);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
